// The yardstick for the program's start: the least a Qt Widgets window costs (an application, a main window
// and a label), built like the program. It tells its first paint as the program does.
#include "app/program/StartupTrace.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    hdv::StartupTrace trace;
    QApplication app(argc, argv);
    trace.mark("qt");
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("A bare Qt window")));
    trace.reportOnFirstPaint(&window);
    window.show();
    trace.mark("shown");
    return app.exec();
}
