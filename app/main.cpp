/*
 * Builds the application before the window, so the window goes first.
 */
#include "app/TApplication.h"
#include "app/TForm1.h"

int main(int argc, char** argv)
{
    app::TApplication application(argc, argv);
    app::TForm1 form;
    form.show();
    return app::TApplication::exec();
}
