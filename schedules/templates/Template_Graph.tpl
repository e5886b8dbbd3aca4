# The schedule report: titles in rows 1 to 3, the department heading pattern in row 4 and
# the day row pattern in row 5 (both copied for every department and day, then removed).
sheet Лист1
merge A1:K1
bold A1:K1
size A1 14
align A1:K1 3 2
merge A2:K2
align A2:K2 3 2
bold A3:K3
wrap A3:K3
align A3:K3 3 2
border A3:K3 1 2
fill A3:K3 15
height 3 45
bold A4:K4
fill A4:K4 36
border A4:K4 1 2
border A5:K5 1 2
wrap F5
align F5:I5 3 2
align J5:K5 3 3
format J5:K5 [h]:mm:ss;@
width A 5
width B 30
width C 10
width D 20
width E 22
width F 13
width G:I 11
width J:K 14
page orientation=2 paper=9 fit=1x0 titles=3:3
