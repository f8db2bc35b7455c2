#include "TApplication.h"
#include "TForm1.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TForm1 form;
    Form1 = &form;
    form.show();
    const int code = TApplication::exec();
    Form1 = nullptr;
    return code;
}
