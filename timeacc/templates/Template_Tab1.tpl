# The working-time use timesheet. "Tab": A1 the form's name, A2 the title, AP2 the month's norm,
# A3 the scope, captions in rows 4-6 (the days 1-31 in D6:AH6, marked by the build when they are
# days off or holidays), employee blocks of two rows from row 7. AQ:AR the two totals columns the
# sheet is laid out for (more are inserted at AS, formatted as AR), AS days off, AT all days.
# "Form": A1:AT2 the formatted block each employee copies, A3:AT3 the brigade header row,
# B5:AQ12 the footer: the totals of the blocks in its first two rows, the signatures, then the
# lines the build writes. "Error": the error lines.
sheet Tab
text A1 ТАБЕЛЬ
bold A1:A3
size A1 14
size A2 12
size A3 11
text A4 № п/п
merge A4:A6
text B4 Таб. №
merge B4:B6
text C5 Ф.И.О.
text C6 Должность
text D4 Отметки о явках и неявках на работу по числам месяца
merge D4:AH5
number D6 1
number E6 2
number F6 3
number G6 4
number H6 5
number I6 6
number J6 7
number K6 8
number L6 9
number M6 10
number N6 11
number O6 12
number P6 13
number Q6 14
number R6 15
number S6 16
number T6 17
number U6 18
number V6 19
number W6 20
number X6 21
number Y6 22
number Z6 23
number AA6 24
number AB6 25
number AC6 26
number AD6 27
number AE6 28
number AF6 29
number AG6 30
number AH6 31
text AI4 Явки дн./ч.
merge AI4:AJ4
text AI5 Отработано за 1-ю половину месяца
merge AI5:AI6
text AJ5 Отработано за месяц
merge AJ5:AJ6
text AK4 в т.ч.
merge AK4:AP4
text AK5 Работа в вечернее время, ч.
merge AK5:AK6
text AL5 Работа в ночное время, ч.
merge AL5:AL6
text AM5 Работа в праздники, ч.
merge AM5:AM6
text AN5 Сверхурочно, ч.
merge AN5:AN6
text AO5 Командировки служебные, дн./ч.
merge AO5:AO6
text AP5 Переработки, ч.
merge AP5:AP6
text AQ4 Неявки, дн./ч.
merge AQ4:AR4
merge AQ5:AQ6
merge AR5:AR6
text AS5 Выходные и праздничные
merge AS5:AS6
text AT4 Всего явок и неявок, дн.
merge AT4:AT6
border A4:AT6 1 2
align A4:AT6 3 2
wrap A4:AT6
size A4:AT6 7
bold A4:AT5
height 4:5 30
height 6 24
width A 4
width B 7
width C 20
width D:AH 5.5
width AI:AJ 7
width AK:AN 6.5
width AO:AP 7
width AQ:AS 7
width AT 7
page orientation=2 paper=8 fit=1x0 margins=18,18,36,36,14,14 titles=4:6
header right Стр. &P из &N
sheet Error
width A 120
sheet Form hidden
border A1:AT2 1 2
align A1:AT2 3 1
align C1:C2 2 2
wrap A1:AT2
size A1:AT2 7
size D1:AH1 6
height 1 28.5
height 2 12
format AI2:AJ2 0.00
format AO2 0.00
format AP1 0.00
format AQ2:AR2 0.00
merge A3:AH3
bold A3:AT3
size A3:AT3 8
fill A3:AT3 15
border A3:AT3 1 2
text C5 Итого
bold B5:AQ6
border B5:AQ6 1 2
align B5:AQ6 3 2
align C5 2 2
size B5:AQ6 7
format AI6:AJ6 0.00
format AK5:AN5 0.00
format AO6 0.00
format AP5 0.00
format AQ6 0.00
text C8 Начальник подразделения  ___________________  /___________/
text C9 Табельщик (мастер)  ___________________  /___________/
size C8:C9 9
size C11:C14 8
width A 4
width B 7
width C 20
width D:AH 5.5
width AI:AJ 7
width AK:AN 6.5
width AO:AP 7
width AQ:AS 7
width AT 7
