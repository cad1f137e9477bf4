// What the console asks of the frame window it sits in. The frame implements
// this, so the console reaches it without linking the frame.
#pragma once

#include <string>

class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;
    // The logged-in user, empty when none.
    virtual std::string GetCurrentUser() const = 0;
};
