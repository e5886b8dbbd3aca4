# The attendance timesheet (and the in/out timesheet). "Tab": header rows 1-6, employee blocks
# of two rows from row 7. Columns: A number, B personnel number, C name / job, D brigade, E F
# spare, G..V the days (1-15 over 16-31), W days worked, X plan / fact hours, Y evening, Z night,
# AA holiday, AB overtime, AC worked absences, AD days off and the first absence column. Rows
# 5 and 6 number the day columns. Widths let the longest word of each caption stand whole.
# A4:A6 give the total column its look, AD5:AD6 each totals column's captions.
# "Form": the formatted two-row block each employee copies; W the total column, AD1:AD2 a
# totals column. "Error": the error lines.
sheet Tab
text C1 Табель учета рабочего времени
bold C1
size C1 14
text A4 №
text B4 Таб.№
text C4 Ф.И.О.
text C6 Должность
text D4 Бригада
text E4 Разряд
text F4 Признак оплаты
text G4 Отметки о явках и неявках на работу по числам месяца
merge G4:V4
# the day numbers as a block has its days: 1-15 over 16-31 (V has no 16th day above)
number G5 1
number H5 2
number I5 3
number J5 4
number K5 5
number L5 6
number M5 7
number N5 8
number O5 9
number P5 10
number Q5 11
number R5 12
number S5 13
number T5 14
number U5 15
text V5 X
number G6 16
number H6 17
number I6 18
number J6 19
number K6 20
number L6 21
number M6 22
number N6 23
number O6 24
number P6 25
number Q6 26
number R6 27
number S6 28
number T6 29
number U6 30
number V6 31
text W4 Отработано
merge W4:AC4
text W5 дней
merge W5:W6
text X5 часов
merge X5:X6
text Y5 в т.ч.
merge Y5:AB5
text Z6 ночные
text AA6 праздничные
text AB6 сверхурочные
text AC5 в т.ч. Командировка (дни / часы)
merge AC5:AC6
text AD5 выходные и праздничные дни
merge AD5:AD6
merge A4:A6
merge B4:B6
merge C4:C5
merge D4:D6
merge E4:E6
merge F4:F6
border A4:AD6 1 2
border A4:A6 1 3
border AD5:AD6 1 2
align A4:AD6 3 2
wrap A4:AD6
size A4:AD6 7
bold A4:AD6
height 4:6 24
width A 4
width B 7
width C 24
width D 10
width E 6
width F 7
width G:V 6.5
width W 6
width X 12
width Y:Z 9
width AA:AB 11
width AC 11
width AD 13
page orientation=2 paper=9 fit=1x0 margins=18,18,36,36,14,14 titles=4:6
header right Стр. &P из &N
sheet Error
width A 120
sheet Form hidden
border A1:AD2 1 2
border W1:W2 1 3
align A1:AD2 3 2
align C1:C2 2 2
wrap A1:AD2
size A1:AD2 7
format Y1:AB1 0.00
format AC2 0.00
format AE2 0.00
format AD2 0.00
format W2 0.00
width A 4
width B 7
width C 24
width D 10
width E 6
width F 7
width G:V 6.5
width W 6
width X 12
width Y:Z 9
width AA:AB 11
width AC 11
width AD 13
