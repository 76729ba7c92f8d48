#include "Classes/Application/ApplicationMain.h"

int main(int argc, char* argv[])
{
    return orvantaMain(argc, argv);
}
