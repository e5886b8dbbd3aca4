// Every Qt Widgets header includes this one first. An engine library sees this folder ahead of
// Qt's own, so a widget header included there, directly or through one of ours, stops the build.
#error "An engine library uses QtCore, db and common only: move the code that needs a widget into the area's windows library"
