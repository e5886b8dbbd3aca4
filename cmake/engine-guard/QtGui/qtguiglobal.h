// Every Qt GUI header includes this one first. An engine library sees this folder ahead of
// Qt's own, so a GUI header (QImage, QColor, ...) included there stops the build.
#error "An engine library uses QtCore, db and common only: move the code that needs Qt GUI into the area's windows library"
