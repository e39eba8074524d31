// The simulator's entry point.
#include <QApplication>
#include <clocale>

#include "host/app/halyx_demo_app.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The toolkit takes the user's locale; the firmware's number texts and
    // conversions need the C locale's decimal point.
    std::setlocale(LC_NUMERIC, "C");
    CHalyxDemoApp the_app;
    the_app.InitInstance();
    return 0;
}
