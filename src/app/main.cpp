/*
 * Runs the application and makes its result the process's exit code.
 */
#include "app/CZelvaneApp.h"

int main(int argc, char** argv) {
    zelvane::CZelvaneApp app;
    return app.Run(argc, argv);
}
