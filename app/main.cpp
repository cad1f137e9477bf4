#include <string>
#include <vector>

#include "app/command_line_secrets.h"
#include "app/dialer_app.h"

int main(int argc, char** argv) {
    // The application reads its own copy of the arguments; the passwords in
    // the process's argument area, which any local user can read, go at once.
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    HideLoginPasswords(argc, argv);
    return theApp.Run(argc, args.data());
}
