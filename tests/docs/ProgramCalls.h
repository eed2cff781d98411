#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// Which member functions of the program's classes its own code never calls,
// read from its sources as text: enough for code written as this program's
// is (one class per header, members declared in the class, defined in the
// .cpp as Class::name), not a C++ parser.
//
// Every member function a class declares is a candidate, but constructors,
// destructors, operators, deleted ones and overrides (a library calls
// those). A use of its name counts as a call, attributed to the function
// whose body it is in: `Class::name` names that class's, `name` alone a
// member of the enclosing class when it has one, and `x.name` or `p->name`
// every class's member of that name. A function is never called when every
// use of it is in a function that is itself never called.
class ProgramCalls {
public:
    // Reads every .h and .cpp file of `folders`.
    explicit ProgramCalls(const std::vector<std::filesystem::path>& folders);

    // Qualified names, as Class::name or Outer::Inner::name.
    std::set<std::string> neverCalled() const;
    bool declares(const std::string& function) const { return mDeclared.count(function) != 0; }
    // The functions a use of `function` is in (empty: no use, or uses outside
    // any function).
    std::set<std::string> callersOf(const std::string& function) const;

private:
    struct Use {
        std::string name;           // as written: name, or Class::name
        std::string memberOf;       // the enclosing class, if any
        std::string inFunction;     // qualified, or empty at namespace scope
        bool throughObject = false; // after . or ->
    };

    void read(const std::string& text);
    void declare(const std::vector<std::string>& tokens, std::size_t begin, std::size_t end,
                 const std::string& className, std::set<std::size_t>& namesNotUses);
    std::set<std::string> targetsOf(const Use& use) const;

    std::set<std::string> mDeclared;                      // qualified
    std::map<std::string, std::set<std::string>> mByName; // name -> qualified
    std::vector<Use> mUses;
};
