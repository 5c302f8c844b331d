// Prasket's entry: hands control to the application core.
#include "app/Application.h"

int main(int argc, char** argv)
{
    return prasket::runApplication(argc, argv);
}
