// What the gateway tests expect of an error's message, shared by the tests of every function.
#ifndef TOLVANE_TESTS_MESSAGES_H
#define TOLVANE_TESTS_MESSAGES_H

#include <string>

namespace msg {

// Whether a message of this identifier ends with the usage line: the count errors, and the
// class and shape errors of one argument, which a call with its arguments out of order makes.
inline bool takesUsage(const std::string& id)
{
    for (const char* part : {"Inputs", "Outputs", "NotReal", "NotVector", "NotMatrix"})
        if (id.find(part) != std::string::npos)
            return true;
    return false;
}

// Whether the message ends with "; " and the usage line.
inline bool endsWithUsage(const std::string& message, const std::string& usage)
{
    const std::string tail = "; " + usage;
    return message.size() >= tail.size() &&
           message.compare(message.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace msg

#endif
