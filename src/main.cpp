// Entry point: the main window and the event loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("OMBRIQ Keyvora | Version 5.4"));
    window.setMinimumSize(1080, 680);
    window.resize(1360, 800);
    window.show();
    return application.exec();
}
