# The attendance timesheet (and the in/out timesheet). "Tab": header rows 1-6, employee blocks
# of two rows from row 7. Columns: A number, B personnel number, C name / job, D brigade, E F
# spare, G..V the days (1-15 over 16-31), W days worked, X plan / fact hours, Y evening, Z night,
# AA holiday, AB overtime, AC worked absences, AD days off and the first absence column.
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
merge G4:V6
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
size A4:AD6 8
bold A4:AD6
height 4:6 24
width A 4
width B 7
width C 24
width D 10
width E 6
width F 6
width G:V 6.5
width W 6
width X 12
width Y:AB 7
width AC 9
width AD 9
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
width F 6
width G:V 6.5
width W 6
width X 12
width Y:AB 7
width AC 9
width AD 9
