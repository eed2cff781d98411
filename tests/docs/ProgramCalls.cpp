/*
 * Works out from source text which member functions the program's own functions reach. The
 * constructor hands each file to read, which blanks what is not code, splits the rest into tokens
 * and walks them with a stack of scopes. That walk fills mDeclared and mByName through declare,
 * and mUses with the names it met. Uses are resolved to classes by targetsOf when a question is
 * asked, after the whole set of files has been read, so a call may come from a file read before
 * the one that declares its target.
 */
#include "ProgramCalls.h"

#include "FileBytes.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// '~' counts as a start but not as a part, so "~Foo" can be one token. The cast is needed because
// std::isalpha is undefined for negative values, which a plain char holding a non-ASCII byte may
// have.
bool isIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '~';
}
bool isIdentifierPart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The text with comments, string and character literals and preprocessor
// lines blanked out, so that only code is left to read.
std::string codeOnly(const std::string& text) {
    std::string code = text;
    std::size_t at = 0;
    // True while nothing but spaces and tabs has been passed since the last newline: an indented
    // #include is blanked, a '#' later in a line is not.
    bool lineStart = true;
    while (at < code.size()) {
        const char c = code[at];
        if (lineStart && c == '#') {
            while (at < code.size() && code[at] != '\n') {
                code[at++] = ' ';
            }
            continue;
        }
        if (c == '/' && at + 1 < code.size() && code[at + 1] == '/') {
            while (at < code.size() && code[at] != '\n') {
                code[at++] = ' ';
            }
            continue;
        }
        if (c == '/' && at + 1 < code.size() && code[at + 1] == '*') {
            const std::size_t end = code.find("*/", at + 2);
            const std::size_t stop = end == std::string::npos ? code.size() : end + 2;
            for (; at < stop; ++at) {
                code[at] = code[at] == '\n' ? '\n' : ' ';
            }
            continue;
        }
        // Tested before the plain quote below, which would end the literal at the first quote
        // inside it. For R"x(a"b)x" the text between the quote and the parenthesis is "x", so the
        // end looked for is )x" and the inner quote is passed over.
        if (c == 'R' && at + 1 < code.size() && code[at + 1] == '"') {
            const std::size_t open = code.find('(', at);
            const std::string delimiter = ")" + code.substr(at + 2, open - at - 2) + "\"";
            const std::size_t end = code.find(delimiter, open);
            const std::size_t stop =
                end == std::string::npos ? code.size() : end + delimiter.size();
            for (; at < stop; ++at) {
                code[at] = code[at] == '\n' ? '\n' : ' ';
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            code[at++] = ' ';
            while (at < code.size() && code[at] != c) {
                // A backslash is blanked along with the character after it, so the escaped quote
                // in '\'' does not end the literal; the quote after that does.
                if (code[at] == '\\') {
                    code[at++] = ' ';
                }
                code[at++] = ' ';
            }
            if (at < code.size()) {
                code[at++] = ' ';
            }
            continue;
        }
        if (isIdentifierPart(c)) {
            // Past a whole identifier, so that the R of a name ending in R
            // followed by a string is not taken for a raw string's.
            while (at < code.size() && isIdentifierPart(code[at])) {
                ++at;
            }
            lineStart = false;
            continue;
        }
        // A newline turns it on, blanks keep it as it was, and another character turns it off.
        lineStart = c == '\n' || (lineStart && (c == ' ' || c == '\t'));
        ++at;
    }
    return code;
}

// Identifiers (a destructor's ~ included), "::", "->" and single characters.
std::vector<std::string> tokens(const std::string& code) {
    std::vector<std::string> result;
    std::size_t at = 0;
    while (at < code.size()) {
        const char c = code[at];
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++at;
        } else if (isIdentifierStart(c) &&
                   (c != '~' || (at + 1 < code.size() && isIdentifierStart(code[at + 1])))) {
            std::size_t end = at + 1;
            while (end < code.size() && isIdentifierPart(code[end])) {
                ++end;
            }
            result.push_back(code.substr(at, end - at));
            at = end;
        } else if (code.compare(at, 2, "::") == 0 || code.compare(at, 2, "->") == 0) {
            result.push_back(code.substr(at, 2));
            at += 2;
        } else {
            result.emplace_back(1, c);
            ++at;
        }
    }
    return result;
}

// The first character is enough, because a token is either a whole identifier or punctuation or a
// digit.
bool isWord(const std::string& token) {
    return !token.empty() && isIdentifierStart(token[0]);
}

// Words that may stand before "(" or among names without naming anything of the program:
// functionNameIn refuses them as a function's name, and read does not record them as uses.
bool isKeyword(const std::string& word) {
    static const std::set<std::string> keywords = {"if",           "for",
                                                   "while",        "switch",
                                                   "return",       "sizeof",
                                                   "catch",        "decltype",
                                                   "alignof",      "alignas",
                                                   "noexcept",     "static_cast",
                                                   "const_cast",   "reinterpret_cast",
                                                   "dynamic_cast", "static_assert",
                                                   "throw",        "new",
                                                   "delete",       "operator",
                                                   "template",     "typename",
                                                   "class",        "struct",
                                                   "namespace",    "enum",
                                                   "using",        "typedef",
                                                   "public",       "private",
                                                   "protected",    "virtual",
                                                   "static",       "const",
                                                   "constexpr",    "inline",
                                                   "explicit",     "friend",
                                                   "override",     "final",
                                                   "default",      "void",
                                                   "int",          "unsigned",
                                                   "double",       "float",
                                                   "bool",         "char",
                                                   "long",         "short",
                                                   "auto",         "this",
                                                   "true",         "false",
                                                   "nullptr",      "do",
                                                   "else",         "case",
                                                   "break",        "continue"};
    return keywords.count(word) != 0;
}

// A name as written at `at`: Outer::Inner::name, read back from its last part.
std::string qualifiedNameEndingAt(const std::vector<std::string>& toks, std::size_t at) {
    std::string name = toks[at];
    // For the tokens A :: B :: f with `at` on f, the first turn gives B::f and the second A::B::f.
    // The check on `at` keeps the index from going below zero.
    while (at >= 2 && toks[at - 1] == "::" && isWord(toks[at - 2])) {
        at -= 2;
        name = toks[at] + "::" + name;
    }
    return name;
}

std::string lastPart(const std::string& qualified) {
    const std::size_t colons = qualified.rfind("::");
    return colons == std::string::npos ? qualified : qualified.substr(colons + 2);
}

// A statement's words from `begin` up to `end`, where the first word followed
// by "(" outside any parentheses or template brackets, before any "=", is a
// function's name: its index, or npos.
std::size_t functionNameIn(const std::vector<std::string>& toks, std::size_t begin,
                           std::size_t end) {
    // Depth of template brackets. In `std::function<void(int)> done` the "(" is at depth 1 and is
    // skipped, so this data member gives npos.
    int angles = 0;
    for (std::size_t at = begin; at < end; ++at) {
        const std::string& t = toks[at];
        if (t == "<") {
            ++angles;
        } else if (t == ">") {
            --angles;
        } else if (t == "=" || t == "{") {
            // What follows "=" is a value, so the call in `int n = f()` is not taken for a
            // declaration. In `void f() = delete` the "(" comes first and f is still found.
            return std::string::npos;
        } else if (t == "(" && angles == 0) {
            // The first "(" at depth 0 decides. In `A::A() : m(0)` that gives A, and the
            // initializers are not looked at.
            if (at == begin || !isWord(toks[at - 1]) || isKeyword(toks[at - 1])) {
                return std::string::npos;
            }
            return at - 1;
        }
    }
    return std::string::npos;
}

bool contains(const std::vector<std::string>& toks, std::size_t begin, std::size_t end,
              const std::string& word) {
    return std::find(toks.begin() + static_cast<std::ptrdiff_t>(begin),
                     toks.begin() + static_cast<std::ptrdiff_t>(end),
                     word) != toks.begin() + static_cast<std::ptrdiff_t>(end);
}

} // namespace

ProgramCalls::ProgramCalls(const std::vector<fs::path>& folders) {
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        // Lists the folder itself without going down into its subfolders, and throws when the
        // folder cannot be opened.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".h" || extension == ".cpp") {
                files.push_back(entry.path());
            }
        }
    }
    // Directory order is unspecified; sorting makes the reading order the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        read(readFileBytes(file));
    }
}

// One pass over a file's tokens with a stack of the scopes its braces open:
// a class (its declarations are read at its top level), a namespace, a
// function's body, or any other block of the function it is in.
void ProgramCalls::read(const std::string& text) {
    // Blocks copy both names from the scope around them, so a use deep inside loops or lambdas is
    // still attributed to the function that holds it.
    struct Scope {
        enum Kind { kNamespace, kClass, kFunction, kBlock } kind;
        std::string className; // of a class, or of the function's class
        std::string function;  // qualified, for a function and its blocks
    };
    const std::vector<std::string> toks = tokens(codeOnly(text));
    // The bottom entry stands for the file itself. The size check before pop_back keeps it there
    // even after an unmatched "}", so scopes.back() stays valid.
    std::vector<Scope> scopes = {{Scope::kNamespace, "", ""}};
    std::size_t statement = 0; // where the statement being read began
    // The names of declarations and definitions, known only at their end.
    std::set<std::size_t> namesNotUses;
    std::vector<std::pair<std::size_t, Use>> uses;

    for (std::size_t at = 0; at < toks.size(); ++at) {
        const std::string& t = toks[at];
        // Refers into the stack, so it must not be read after a push or pop. The branches below
        // copy what they need from it first.
        const Scope& scope = scopes.back();
        const bool atTopLevel = scope.kind == Scope::kNamespace || scope.kind == Scope::kClass;
        // An access label ends a statement too, or "public :" would be read as the start of the
        // next declaration. The colon in `class A : public B` follows A and ends nothing.
        if (t == ";" || t == "}" ||
            (t == ":" && atTopLevel && at > 0 &&
             (toks[at - 1] == "public" || toks[at - 1] == "private" ||
              toks[at - 1] == "protected"))) {
            if (t == ";" && scope.kind == Scope::kClass) {
                declare(toks, statement, at, scope.className, namesNotUses);
            }
            if (t == "}" && scopes.size() > 1) {
                scopes.pop_back();
            }
            statement = at + 1;
            continue;
        }
        if (t != "{") {
            // In A::B::f the parts before a "::" are skipped and f alone is recorded, under the
            // full name. Types and variables are recorded as well; those that share no name with a
            // declared member find no target later.
            if (isWord(t) && !isKeyword(t) && (at + 1 >= toks.size() || toks[at + 1] != "::")) {
                Use use;
                use.name = qualifiedNameEndingAt(toks, at);
                use.memberOf = scope.className;
                use.inFunction = scope.function;
                use.throughObject = at > 0 && (toks[at - 1] == "." || toks[at - 1] == "->");
                uses.emplace_back(at, use);
            }
            continue;
        }
        // What this brace opens.
        if (!atTopLevel) {
            // Covers a class local to a function too: its members are not declared as candidates.
            scopes.push_back({Scope::kBlock, scope.className, scope.function});
        } else if (contains(toks, statement, at, "namespace") ||
                   contains(toks, statement, at, "enum")) {
            scopes.push_back({Scope::kNamespace, scope.className, ""});
        } else if (contains(toks, statement, at, "class") ||
                   contains(toks, statement, at, "struct")) {
            std::size_t name = statement;
            while (toks[name] != "class" && toks[name] != "struct") {
                ++name;
            }
            std::size_t last = name + 1;
            // Steps over Outer::Inner to its last part and stops there, so that in `class
            // Outer::Inner : public Base` the base is left out.
            while (last + 2 < at && toks[last + 1] == "::") {
                last += 2;
            }
            std::string className = qualifiedNameEndingAt(toks, last);
            // Gives a nested class the same Outer::Inner form that its members' definitions have
            // in a .cpp file, so both sides meet under one name.
            if (scope.kind == Scope::kClass) {
                className = scope.className + "::" + className;
            }
            scopes.push_back({Scope::kClass, className, ""});
            statement = at + 1;
            continue;
        } else if (const std::size_t name = functionNameIn(toks, statement, at);
                   name != std::string::npos) {
            // A body written inside the class is declaration and definition at once, so no ";"
            // will come to declare it.
            if (scope.kind == Scope::kClass) {
                declare(toks, statement, at, scope.className, namesNotUses);
            }
            std::string function = qualifiedNameEndingAt(toks, name);
            if (scope.kind == Scope::kClass) {
                function = scope.className + "::" + function;
            }
            // Foo::bar gives the class Foo; a free function such as main gives an empty class
            // name.
            const std::size_t colons = function.rfind("::");
            const std::string className =
                colons == std::string::npos ? "" : function.substr(0, colons);
            namesNotUses.insert(name);
            scopes.push_back({Scope::kFunction, className, function});
        } else {
            // A braced initializer at top level, for instance. After its "}" a new statement
            // begins, so the ";" that follows hands declare an empty range, which names no
            // function.
            scopes.push_back({Scope::kBlock, scope.className, scope.function});
        }
        statement = at + 1;
    }
    for (const auto& [token, use] : uses) {
        // In `int f();` f was recorded as a use when it was met, and its index was marked as a
        // name at the ";". Keeping it would make each declaration count as a call of itself.
        if (namesNotUses.count(token) == 0) {
            mUses.push_back(use);
        }
    }
}

// A declaration at a class's top level, from `begin` to `end`: a member
// function of `className` unless it is one no code of ours calls by name.
void ProgramCalls::declare(const std::vector<std::string>& toks, std::size_t begin, std::size_t end,
                           const std::string& className, std::set<std::size_t>& namesNotUses) {
    const std::size_t name = functionNameIn(toks, begin, end);
    if (name == std::string::npos) {
        return;
    }
    // Marked before the special cases return, because their names are not uses either.
    namesNotUses.insert(name);
    const std::string& word = toks[name];
    const bool special =
        word == lastPart(className) || word[0] == '~' || contains(toks, begin, end, "operator") ||
        contains(toks, begin, end, "friend") || contains(toks, begin, end, "override") ||
        contains(toks, begin, end, "delete") || (name > begin && toks[name - 1] == "::");
    if (special) {
        return;
    }
    const std::string qualified = className + "::" + word;
    // Overloads share one entry, so a use of one counts for them all.
    mDeclared.insert(qualified);
    mByName[word].insert(qualified);
}

std::set<std::string> ProgramCalls::targetsOf(const Use& use) const {
    const std::string name = lastPart(use.name);
    const auto named = mByName.find(name);
    if (named == mByName.end()) {
        return {};
    }
    if (use.name != name) {
        // Class::name: that class's, however much of its enclosing classes
        // the name spells out.
        std::set<std::string> targets;
        for (const std::string& qualified : named->second) {
            if (qualified == use.name ||
                (qualified.size() > use.name.size() &&
                 qualified.compare(qualified.size() - use.name.size() - 2, std::string::npos,
                                   "::" + use.name) == 0)) {
                targets.insert(qualified);
            }
        }
        return targets;
    }
    // An object's class is not known from the text, so even this->f skips this step and reaches
    // every class that declares f. So does a bare name that the enclosing class does not declare.
    // In doubt a function is taken as called.
    if (!use.throughObject && !use.memberOf.empty() &&
        named->second.count(use.memberOf + "::" + name) != 0) {
        return {use.memberOf + "::" + name};
    }
    return named->second;
}

std::set<std::string> ProgramCalls::callersOf(const std::string& function) const {
    std::set<std::string> callers;
    for (const Use& use : mUses) {
        // Recursion is left out, so a function is not its own caller. A use outside any function
        // enters the set as an empty string.
        if (targetsOf(use).count(function) != 0 && use.inFunction != function) {
            callers.insert(use.inFunction);
        }
    }
    return callers;
}

std::set<std::string> ProgramCalls::neverCalled() const {
    std::set<std::string> uncalled = mDeclared;
    // Repeats until a pass removes nothing, since each function found to be called makes the uses
    // in its body count. If g's use in f is listed before f's use in main, the first pass removes
    // f and the second g. Two members that call just each other both stay.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Use& use : mUses) {
            // Free functions, constructors and uses outside any function are not in the set, so
            // what they use counts as called from the first pass.
            if (uncalled.count(use.inFunction) != 0) {
                continue;
            }
            for (const std::string& target : targetsOf(use)) {
                // erase stands before the "or" so that it runs even when `changed` is already
                // true.
                changed = uncalled.erase(target) != 0 || changed;
            }
        }
    }
    return uncalled;
}
