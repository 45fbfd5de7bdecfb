#!/usr/bin/env python3
"""A stand-in for a screen reader, for the benchmarks: on the session bus named in the
environment it listens to every caret move and text change, as Orca does, and asks what
Orca asks then: the caret's offset, the character there and the text's length. Prints
"listening" once its listeners are registered; runs until it is terminated."""
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
warnings.simplefilter("ignore", ImportWarning)
import pyatspi  # noqa: E402  (talks to the bus named in the environment)


def heard(event):
    try:
        text = event.source.queryText()
        offset = text.caretOffset
        text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_CHAR)
        _ = text.characterCount
    except Exception:  # noqa: BLE001  the field may have gone with its window
        pass


pyatspi.Registry.registerEventListener(heard, "object:text-caret-moved", "object:text-changed")
print("listening", flush=True)
pyatspi.Registry.start()
