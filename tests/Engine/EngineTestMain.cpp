/*
 * Runs the engine tests through the shared OpenGL runner and returns its result.
 */
#include "support/OpenGLTestMain.h"

int main(int argc, char** argv)
{
    return Testing::runOpenGLTests(argc, argv, "test-engine");
}
