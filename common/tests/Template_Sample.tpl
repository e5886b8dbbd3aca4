# A sample description: every statement of the template language once.
sheet Tab
text A1 Табель учета рабочего времени   # a comment after a text is part of the text? no: texts keep it
text A2 первая\nвторая
number B2 12.5
formula D3 =SUM(D4:D10)
merge A1:F1
bold A1:F1
size A1 14
italic A2
color A2 3
color B2 #336699
fill A4:C6 15   # grey header
fill D4 #FFEE00
border A4:C6 1 3
align A4:C6 3 2
wrap A4:C6
format D3 [h]:mm:ss;@
width A 4.5
width B:C 12
height 1 20
height 7:8 44
page orientation=2 paper=9 fit=1x0 margins=18,18,36,36,14,14 titles=4:6 headings
header right Стр. &P из &N
footer center #Итог
copy A4:C4 A7
sheet Error
text A1 Список ошибок
sheet Form hidden
