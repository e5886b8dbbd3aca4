# The violations summary: "Rep" the counts per department (titles in rows 1, 3, 4, a row per
# department from row 5), "Late", "Go" and "Abs" a row per violation from row 3 (heads in row 2).
sheet Rep
bold A1
size A1 12
text A3 Подразделение
text B3 Опоздания
text C3 Преждевременное окончание рабоч. дня
text D3 Прогулы
text B4 кол-во
text C4 кол-во
text D4 кол-во
bold A3:D4
wrap A3:D4
align A3:D4 3 2
border A3:D4 1 2
fill A3:D4 15
width A 40
width B:D 16
height 3 30
page orientation=1 paper=9 fit=1x0 titles=3:4
sheet Late
bold A1
size A1 12
text A2 Подразделение
text B2 Дата
text C2 ФИО
bold A2:C2
align A2:C2 3 2
border A2:C2 1 2
fill A2:C2 15
width A 40
width B 12
width C 36
page orientation=1 paper=9 fit=1x0 titles=2:2
sheet Go
bold A1
size A1 12
text A2 Подразделение
text B2 Дата
text C2 ФИО
bold A2:C2
align A2:C2 3 2
border A2:C2 1 2
fill A2:C2 15
width A 40
width B 12
width C 36
page orientation=1 paper=9 fit=1x0 titles=2:2
sheet Abs
bold A1
size A1 12
text A2 Подразделение
text B2 Дата
text C2 ФИО
bold A2:C2
align A2:C2 3 2
border A2:C2 1 2
fill A2:C2 15
width A 40
width B 12
width C 36
page orientation=1 paper=9 fit=1x0 titles=2:2
