# The P-5 timesheet. "L1": the title page (A3 department, L7 date of drawing up, M8:N8 the
# month). "L2": title in A1, header rows 3-7 (day numbers 1-15 in row 4, 16-31 in row 6),
# employee blocks of four rows from row 8; AC:AE the three totals columns (more are inserted at
# AD), AF the salary column. "Signature": rows 1-4 the formatted block each employee copies,
# A6:AF9 the signature block, row 11 the totals row. "Err": the error lines.
# The captions are Ukrainian: a Russian timesheet writes its own over those of L2 and of the
# signature block, and hides L1.
sheet L1
text A1 Типова форма № П-5

bold A3
size A3 14
text K7 Дата складання
text M7 Звітний період
text M6 з
text N6 по
format L7 dd.mm.yyyy
format M8:N8 dd.mm.yyyy
width A:N 11
page orientation=2 paper=9 fit=1x1
sheet L2
bold A1
size A1 12
text A3 № з/п
merge A3:A7
text B3 Табельний номер
merge B3:B7
text C3 Стать (ч/ж)
merge C3:C7
text D3 ПІБ,
merge D3:D4
text D5 посада
merge D5:D7
text E3 Відмітки про явки на роботу за числами місяця (год.)
merge E3:T3
text E4 1
text F4 2
text G4 3
text H4 4
text I4 5
text J4 6
text K4 7
text L4 8
text M4 9
text N4 10
text O4 11
text P4 12
text Q4 13
text R4 14
text S4 15
text T4 X
text E6 16
text F6 17
text G6 18
text H6 19
text I6 20
text J6 21
text K6 22
text L6 23
text M6 24
text N6 25
text O6 26
text P6 27
text Q6 28
text R6 29
text S6 30
text T6 31
text U3 Відпрацьовано за місяць
merge U3:Z3
text U4 днів
merge U4:U7
text V4 годин
merge V4:Z4
text V5 усього
merge V5:V7
text W5 з них
merge W5:Z5
text W6 понадурочно
text X6 нічних
text Y6 вечірніх
text Z6 святкових
text AA3 у т.ч.
text AA4 з них у відрядженнях
merge AA4:AA6
text AA7 дні/ години
text AB3 Усього неявок
merge AB3:AB5
text AB6 дні
text AB7 години
text AC3 Неявки
merge AC3:AE3
merge AC4:AC5
merge AD4:AD5
merge AE4:AE5
text AF3 Оклад, тарифна ставка
merge AF3:AF7
border A3:AF7 1 2
align A3:AF7 3 2
wrap A3:AF7
size A3:AF7 7
bold AC4:AE5
height 3:7 24
width A 4
width B 8
width C 4
width D 22
width E:T 5
width U 6
width V:Z 7
width AA:AB 8
width AC:AE 8
width AF 10
page orientation=2 paper=9 fit=1x0 margins=18,18,36,36,14,14 titles=3:7
header right Стр. &P из &N
sheet Signature hidden
border A1:AF4 1 2
align A1:AF4 3 2
align D1:D4 2 2
size A1:AF4 7
format V1:Z1 0.00
format AA3:AE3 0.00
text A6 Відповідальна особа  ___________________  ___________________  ___________________
text A7                                  (посада)                      (підпис)               (ініціали, прізвище)
text A8 Керівник структурного підрозділу  ___________________  ___________________  ___________________
text A9 Працівник кадрової служби  ___________________  ___________________  ___________________
size A6:A9 8
text D11 Разом
border A11:AF11 1 2
bold A11:AF11
size A11:AF11 7
align A11:AF11 3 2
format V11:Z11 0.00
width A 4
width B 8
width C 4
width D 22
width E:T 5
width U 6
width V:Z 7
width AA:AE 8
width AF 10
sheet Err
width A 120
