#include "Tessary.Rowsmith.Desktop/App.h"

int main(int argc, char** argv)
{
    return Tessary::Rowsmith::Desktop::App::Run(argc, argv);
}
