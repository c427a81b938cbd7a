"""Prints the test cases of an end-to-end module that hold checks, one class name a line, as
unittest finds them: the build registers a suite for each, so that no case of the module is
left without one.

    list_cases.py MODULE"""
import sys
import unittest


def cases(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from cases(test)
        else:
            yield type(test).__name__


def main(module):
    found = unittest.defaultTestLoader.loadTestsFromName(module)
    names = list(dict.fromkeys(cases(found)))
    if not names or "_FailedTest" in names:
        sys.exit(f"list_cases: {module} holds no test cases, or failed to load")
    print("\n".join(names))


if __name__ == "__main__":
    main(sys.argv[1])
