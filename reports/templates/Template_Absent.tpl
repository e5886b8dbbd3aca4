# The daily absentee report, sheets used by position: 1 the department table (headings in row 3,
# row 6 the format of every table row, rows 5 and 6 removed at the end), 2 the missing persons
# (row 4 a department heading, row 5 a person row, both removed at the end), 3 the data problems.
sheet Рапорт
text A1 Суточный рапорт об отсутствующих с указанием причин
bold A1
size A1 12
bold A2
text A3 Наименование подразделения
text B3 Фактическая численность
text C3 Должны присутствовать по графику
text D3 Явочная численность
text E3 Количество отсутствующих
text F3 Отсутствуют по невыясненным причинам
text G3 Увольнительная записка
bold A3:G3
wrap A3:G6
align A3:G3 3 2
border A3:G3 1 2
fill A3:G3 15
height 3 75
border A6:G6 1 2
align B6:G6 3 0
width A 36
width B:G 12
page orientation=2 paper=9 fit=1x0 titles=3:3
sheet Отсутствующие
text A1 Суточный рапорт об отсутствующих с указанием причин
bold A1
size A1 12
bold A2
text A3 №
text B3 ФИО
text C3 Таб. №
text D3 Причина отсутствия
bold A3:D3
align A3:D3 3 2
border A3:D3 1 2
fill A3:D3 15
bold A4
italic A4
merge A4:D4
border A5:D5 1 2
align A5 3 0
width A 6
width B 36
width C 10
width D 44
page orientation=1 paper=9 fit=1x0 titles=3:3
sheet Ошибки
text A1 Ошибки при составлении рапорта
bold A1
width A 100
