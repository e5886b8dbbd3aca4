# The employee list of the employee register: title in A1, the header row 4, the rows from 5.
sheet Лист1
bold A1
text A4 № п/п
text B4 Таб.№
text C4 ФИО
text D4 Должность
text E4 Группа
text F4 Тип пользователя
text G4 № карты (dec)
text H4 № карты (hex)
text I4 VIP-персона
border A4:I4 1 3
align A4:I4 3 2
wrap A4:I4
bold A4:I4
width A 3.57
width E 6.86
page orientation=2
