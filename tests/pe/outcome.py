"""What the checks beside this file print and return: each failure on the standard error
stream, then one line for the whole, and the exit status."""
import sys


def finish(failures, passed="ok"):
    """Prints the failures and the verdict; the exit status: 1 on any failure, else 0."""
    for failure in failures:
        print(failure, file=sys.stderr)
    print("FAILED" if failures else passed)
    return 1 if failures else 0


def expect_caught(case, caught, failures, problems):
    """Notes whether a check caught the fault of `case` among its `failures` (those that
    `caught` holds, if any): a line for each case, and a problem for one it missed."""
    print(f"{'caught' if caught else 'MISSED'}: {case}: "
          f"{'; '.join(caught or failures) or 'no failure reported'}")
    if not caught:
        problems.append(f"{case}: not caught")
