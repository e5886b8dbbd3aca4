# The worked-time report. "Rep": titles and heads in rows 1 to 5, column numbers in row 6, row 7
# (A:U) the format of the department header, employee and total rows; the run writes from row 8
# and removes row 7. "Detail": heads in rows 3 and 4, column numbers in row 5, row 6 (A:Q) the
# format of a deviation line and row 7 (A:Q) that of a department's name; the run writes from
# row 8 and removes both. "Error": the run's error lines from row 3.
sheet Rep
bold A1
size A1 12
text A3 Таб. №
text B3 ФИО
text C3 Должность
text D3 Отработано времени  (час.)
text D4 по графику
text E4 фактически
text F4 отклонение
text G4 в том числе
text G5 Ночные
text H5 Вечерние
text I5 Сверхурочные
text J5 Празднич.
text K3 Выходы на работу
text K5 кол-во
text L3 Неоплачиваемые увольнительные записки
text L5 кол-во
text M5 час.
text N3 Неявки по уважит. причинам
text N5 кол-во
text O3 Неявки по невыясн. причинам
text O5 кол-во
text P3 Опоздания
text P5 кол-во
text Q5 час.
text R3 Досрочное окончание работы
text R5 кол-во
text S5 час.
text T3 Отсутствие на рабочем месте в рабоч.время
text T5 кол-во
text U5 час.
merge A3:A5
merge B3:B5
merge C3:C5
merge D3:J3
merge D4:D5
merge E4:E5
merge F4:F5
merge G4:J4
merge K3:K4
merge L3:M4
merge N3:N4
merge O3:O4
merge P3:Q4
merge R3:S4
merge T3:U4
number A6 1
number B6 2
number C6 3
number D6 4
number E6 5
number F6 6
number G6 7
number H6 8
number I6 9
number J6 10
number K6 11
number L6 12
number M6 13
number N6 14
number O6 15
number P6 16
number Q6 17
number R6 18
number S6 19
number T6 20
number U6 21
bold A3:U5
wrap A3:U5
align A3:U6 3 2
border A3:U6 1 2
fill A3:U6 15
size A6:U6 8
height 3 42
height 4 30
height 5 30
border A7:U7 1 2
align A7:C7 2 2
align D7:U7 3 2
format D7:J7 0.00
format K7:L7 0
format M7 0.00
format N7:P7 0
format Q7 0.00
format R7 0
format S7 0.00
format T7 0
format U7 0.00
width A 9
width B 30
width C 22
width D:U 9
page orientation=2 paper=9 fit=1x0 titles=3:6
sheet Detail
bold A1
size A1 12
text A3 Дата
text B3 Таб. №
text C3 ФИО
text D3 Приход
text D4 по графику
text E4 фактически
text F4 опоздание на
text G3 Уход
text G4 по графику
text H4 фактически
text I4 раньше на
text J3 Отсутствие на рабочем месте в течение рабочего дня
text J4 обед.перерыв по плану
text K4 фактическое отсутствие
text L4 больше на
text M3 Прогул
text N3 Отработано в пределах графика
text N4 по графику
text O4 фактически
text P3 отклонение
text Q3 Отработано сверхурочно
merge A3:A4
merge B3:B4
merge C3:C4
merge D3:F3
merge G3:I3
merge J3:L3
merge M3:M4
merge N3:O3
merge P3:P4
merge Q3:Q4
number A5 1
number B5 2
number C5 3
number D5 4
number E5 5
number F5 6
number G5 7
number H5 8
number I5 9
number J5 10
number K5 11
number L5 12
number M5 13
number N5 14
number O5 15
number P5 16
number Q5 17
bold A3:Q4
wrap A3:Q4
align A3:Q5 3 2
border A3:Q5 1 2
fill A3:Q5 15
size A5:Q5 8
height 3 30
height 4 42
border A6:Q6 1 2
align A6:Q6 3 2
align C6 2 2
format A6 dd.mm.yyyy
format D6:L6 h:mm
format N6:P6 h:mm
merge A7:Q7
bold A7
italic A7
fill A7:Q7 36
align A7 2 2
width A 11
width B 9
width C 30
width D:P 9
width Q 14
page orientation=2 paper=9 fit=1x0 titles=3:5
sheet Error
bold A1
width A 100
