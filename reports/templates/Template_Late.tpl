# The violators lists: a sheet per list; titles in A1 (date), A2 (department), A3 (cloakroom
# time), heads in rows 4 and 5, row 7 the pattern row copied down for every list row.
sheet Late
bold A1
size A1 12
bold A2
italic A3
bold A4:L5
wrap A4:L5
align A4:L5 3 2
border A4:L4 1 2
border A5:L5 1 2
fill A4:L5 15
border A7:L7 1 2
format C7 dd.mm.yyyy
align A7 3 0
width A 5
width B 24
width C 11
width D 9
width E 30
width F 20
text A1 Список опоздавших
text A4 №
text B4 Подразделение
text C4 Дата
text D4 Таб. №
text E4 ФИО
text F4 Должность
text G4 Время прихода
text G5 по графику
text H5 факт
text I4 Опоздание на 
text J4 Длительность увольнительной
text J5 оплачиваемая
text K5 неоплачиваемая
text L4 Прогул (неподтвержденное отсутствие)
merge G4:H4
merge J4:K4
format L7 hh:mm
width G:I 9
width J:K 14
width L 16
height 4 45
page orientation=2 paper=9 fit=1x0 titles=4:5
sheet GoHome
bold A1
size A1 12
bold A2
italic A3
bold A4:L5
wrap A4:L5
align A4:L5 3 2
border A4:L4 1 2
border A5:L5 1 2
fill A4:L5 15
border A7:L7 1 2
format C7 dd.mm.yyyy
align A7 3 0
width A 5
width B 24
width C 11
width D 9
width E 30
width F 20
text A1 Список ушедших раньше окончания рабочего дня
text A4 №
text B4 Подразделение
text C4 Дата
text D4 Таб. №
text E4 ФИО
text F4 Должность
text G4 Время ухода
text G5 по графику
text H5 факт
text I4 Раньше на 
text J4 Длительность увольнительной
text J5 оплачиваемая
text K5 неоплачиваемая
text L4 Прогул (неподтвержденное отсутствие)
merge G4:H4
merge J4:K4
format L7 hh:mm
width G:I 9
width J:K 14
width L 16
height 4 45
page orientation=2 paper=9 fit=1x0 titles=4:5
sheet Absent
bold A1
size A1 12
bold A2
italic A3
bold A4:G5
wrap A4:G5
align A4:G5 3 2
border A4:G4 1 2
border A5:G5 1 2
fill A4:G5 15
border A7:G7 1 2
format C7 dd.mm.yyyy
align A7 3 0
width A 5
width B 24
width C 11
width D 9
width E 30
width F 20
text A1 Список отсутствующих
text A4 №
text B4 Подразделение
text C4 Дата
text D4 Таб. №
text E4 ФИО
text F4 Должность
text G4 График
width G 14
page orientation=1 paper=9 fit=1x0 titles=4:5
sheet Shedul
bold A1
size A1 12
bold A2
italic A3
bold A4:I5
wrap A4:I5
align A4:I5 3 2
border A4:I4 1 2
border A5:I5 1 2
fill A4:I5 15
border A7:I7 1 2
format C7 dd.mm.yyyy
align A7 3 0
width A 5
width B 24
width C 11
width D 9
width E 30
width F 20
text A1 Список приходивших вне графика
text A4 №
text B4 Подразделение
text C4 Дата
text D4 Таб. №
text E4 ФИО
text F4 Должность
text G4 График
text H4 Приход
text I4 Уход
width G 14
width H:I 11
page orientation=2 paper=9 fit=1x0 titles=4:5
