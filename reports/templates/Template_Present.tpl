# Presence at a moment: the department counts on "Rep" and four lists of persons; titles in A1,
# the department in A2, captions in rows 4 and 5, row 7 the pattern row copied down.
sheet Rep
bold A1
size A1 12
bold A2
text A4 Подразделение
text B4 Фактическая численность
text C4 Должны присутствовать по графику
text D4 Присутствуют на территории
text F4 Отсутствуют
text D5 по графику
text E5 вне графика
text F5 обеденный перерыв
text G5 по уважительным причинам
text H5 по невыясненным причинам
text I5 всего
merge A4:A5
merge B4:B5
merge C4:C5
merge D4:E4
merge F4:I4
bold A4:I5
wrap A4:I5
align A4:I5 3 2
border A4:I5 1 2
fill A4:I5 15
border A7:I7 1 2
align B7:I7 3 0
width A 32
width B:I 13
height 4 45
height 5 45
page orientation=2 paper=9 fit=1x0 titles=4:5
sheet Absent
text A1 Список отсутствующих по невыясненным причинам
bold A1
size A1 12
bold A2
text A4 №
text B4 Подразделение
text C4 Таб. №
text D4 ФИО
text E4 Должность
text F4 График
bold A4:F4
wrap A4:F4
align A4:F4 3 2
border A4:F4 1 2
fill A4:F4 15
border A7:F7 1 2
align A7 3 0
width A 5
width B 28
width C 9
width D 32
width E 22
width F 30
page orientation=1 paper=9 fit=1x0 titles=4:4
sheet Shedul
text A1 Список присутствующих вне графика
bold A1
size A1 12
bold A2
text A4 №
text B4 Подразделение
text C4 Таб. №
text D4 ФИО
text E4 Должность
text F4 График
bold A4:F4
wrap A4:F4
align A4:F4 3 2
border A4:F4 1 2
fill A4:F4 15
border A7:F7 1 2
align A7 3 0
width A 5
width B 28
width C 9
width D 32
width E 22
width F 30
page orientation=1 paper=9 fit=1x0 titles=4:4
sheet Present
text A1 Список всех присутствующих
bold A1
size A1 12
bold A2
text A4 №
text B4 Подразделение
text C4 Таб. №
text D4 ФИО
text E4 Должность
text F4 График
bold A4:F4
wrap A4:F4
align A4:F4 3 2
border A4:F4 1 2
fill A4:F4 15
border A7:F7 1 2
align A7 3 0
width A 5
width B 28
width C 9
width D 32
width E 22
width F 30
page orientation=1 paper=9 fit=1x0 titles=4:4
sheet Ill
text A1 Список отсутствующих по уважительным причинам
bold A1
size A1 12
bold A2
text A4 №
text B4 Подразделение
text C4 Таб. №
text D4 ФИО
text E4 Должность
text F4 Причина отсутствия
bold A4:F4
wrap A4:F4
align A4:F4 3 2
border A4:F4 1 2
fill A4:F4 15
border A7:F7 1 2
align A7 3 0
width A 5
width B 28
width C 9
width D 32
width E 22
width F 30
page orientation=1 paper=9 fit=1x0 titles=4:4
