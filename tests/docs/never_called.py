#!/usr/bin/python3
"""Which member functions of the program's classes its own code never calls.

    never_called.py BUILD_DIR FOLDER...

Reads the syntax tree of every unit of BUILD_DIR/compile_commands.json in the
FOLDERs, with libclang (Debian's python3-clang). Every member function that a
class of those folders declares is a candidate, but constructors, destructors,
conversions, operators, deleted ones and overrides (a library calls those).
Every reference to a candidate counts as a call from the function whose
definition it is in; a candidate is never called when every call of it comes
from candidates that are themselves never called. Prints a line for each
candidate, as qualified as its classes are (Outer::Inner::name), sorted:

    never NAME
    called NAME from CALLER...

a CALLER being a function, or a unit's path for a reference outside any.

/usr/bin/python3, not the first python3 on PATH: the bindings are in Debian's
own Python. They load libclang-NN.so of their own version, which the package
depends on, so no library path is given here.
"""

import os
import sys
from collections import defaultdict

from clang import cindex

K = cindex.CursorKind
CLASSES = {K.CLASS_DECL, K.STRUCT_DECL, K.UNION_DECL, K.CLASS_TEMPLATE}
FUNCTIONS = {
    K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR,
    K.CONVERSION_FUNCTION, K.FUNCTION_TEMPLATE,
}
REFERENCES = {K.DECL_REF_EXPR, K.MEMBER_REF_EXPR, K.OVERLOADED_DECL_REF}


def qualified(function):
    """Class::name for a member, with its enclosing classes; a free
    function's name alone."""
    names = [function.spelling]
    parent = function.semantic_parent
    while parent is not None and parent.kind in CLASSES:
        names.insert(0, parent.spelling)
        parent = parent.semantic_parent
    return "::".join(names)


def is_member(function):
    parent = function.semantic_parent
    return parent is not None and parent.kind in CLASSES


def is_candidate(method):
    if method.kind not in (K.CXX_METHOD, K.FUNCTION_TEMPLATE) or not is_member(method):
        return False
    if method.spelling.startswith("operator"):
        return False
    if any(child.kind == K.CXX_OVERRIDE_ATTR for child in method.get_children()):
        return False
    return [token.spelling for token in method.get_tokens()][-2:] != ["=", "delete"]


def unit_arguments(command):
    """The unit's compiler arguments without the compiler, its output and
    its source; warnings off, as only the tree is wanted."""
    arguments = list(command.arguments)[1:]
    kept = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
        elif argument == "-o":
            skip = True
        elif argument != "-c" and argument != command.filename:
            kept.append(argument)
    return kept + ["-w"]


class Calls:
    def __init__(self, source_root, folders):
        self.root = source_root
        self.folders = [os.path.realpath(folder) + os.sep for folder in folders]
        self.candidates = set()
        self.callers = defaultdict(set)  # callee -> the functions referring to it
        # A name that a template uses of a type it is given, unresolved until
        # it is instantiated, which the tree does not show: it counts as a
        # call of every candidate of that name.
        self.callers_by_name = defaultdict(set)

    def ours(self, path):
        return os.path.realpath(path).startswith(tuple(self.folders))

    def read(self, unit):
        outside = os.path.relpath(unit.spelling, self.root)
        for cursor in unit.cursor.get_children():
            if cursor.location.file is not None and self.ours(cursor.location.file.name):
                self.visit(cursor, outside)

    def visit(self, cursor, caller):
        if cursor.kind in FUNCTIONS:
            if is_candidate(cursor.canonical):
                self.candidates.add(qualified(cursor))
            caller = qualified(cursor)
        elif cursor.kind in REFERENCES:
            target = cursor.referenced
            if target is None or target.kind == K.OVERLOADED_DECL_REF:
                tokens = list(cursor.get_tokens())
                if tokens:
                    self.callers_by_name[tokens[-1].spelling].add(caller)
            elif target.kind in FUNCTIONS and is_member(target):
                self.callers[qualified(target)].add(caller)
        for child in cursor.get_children():
            self.visit(child, caller)

    def callers_of(self, function):
        name = function.rsplit("::", 1)[-1]
        return (self.callers[function] | self.callers_by_name[name]) - {function}

    def never_called(self):
        uncalled = set(self.candidates)
        changed = True
        while changed:
            changed = False
            for function in list(uncalled):
                if any(caller not in uncalled for caller in self.callers_of(function)):
                    uncalled.discard(function)
                    changed = True
        return uncalled


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, folders = sys.argv[1], sys.argv[2:]
    database = cindex.CompilationDatabase.fromDirectory(build)
    calls = Calls(os.path.commonpath(folders), folders)
    index = cindex.Index.create()
    units = set()
    for command in database.getAllCompileCommands():
        path = os.path.join(command.directory, command.filename)
        if path in units or not calls.ours(path):
            continue
        units.add(path)
        unit = index.parse(path, args=unit_arguments(command))
        errors = [d for d in unit.diagnostics if d.severity >= cindex.Diagnostic.Error]
        if errors:
            sys.exit("\n".join(str(error) for error in errors))
        calls.read(unit)
    if not units:
        sys.exit(f"no unit of {' '.join(folders)} in {build}/compile_commands.json")
    uncalled = calls.never_called()
    for function in sorted(calls.candidates):
        if function in uncalled:
            print("never", function)
        else:
            print("called", function, "from", " ".join(sorted(calls.callers_of(function))))


if __name__ == "__main__":
    main()
