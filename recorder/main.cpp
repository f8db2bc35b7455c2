#include "recorder/RecorderProgram.h"

int main(int argc, char** argv)
{
    return recorder::RunRecorder(argc, argv);
}
