"""Python threads converting at once: a few hundred 20 KB pages through one
shared pellora.Library, on 1 thread and on N threads (default min(8, cores)),
and the ratio of the two times. Checks that the threads' HTML is the serial
HTML; exits with 1 when it is not. Never run by ctest: a timing.

    python3 bench/python_threads.py [--pages 400] [--size 20000] [--threads N]
                                    [--repetitions 3] [--passes 10]

Imports the installed package (or, with PYTHONPATH=bindings/python and
PELLORA_LIBRARY set, the source folder's).
"""

import argparse
import os
import random
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import pellora

PIECES = ["**bold** ", "//italic// ", "http://wiki.example.org/page ", "[http://example.com/b text] ",
          "[/files/c.pdf] ", " :-) ", " (Y) ", "\n  * item", "\n    1.#4 numbered", "\n|| a || b ||",
          "\n{{{\nx < y && z\n}}}\n", "\n== heading ==\n", "\n----\n", "<code>c</code> ",
          "\"quoted\" ", "caf\u00e9 ", "plain words in a line of text ", "plain words again. "]


def make_pages(count, size, seed=7):
    rng = random.Random(seed)
    pages = []
    for _ in range(count):
        parts, length = [], 0
        while length < size:
            piece = rng.choice(PIECES)
            parts.append(piece)
            length += len(piece)
        pages.append("".join(parts).encode("cp1252"))
    return pages


def cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def convert_all(lib, pages, threads, pool, keep, passes=1):
    """Every page converted passes times, on this thread or spread over the
    pool's, one slice of pages per thread. keep: the HTML of every page, in
    order; otherwise only their total size, as a host that sends each page on
    and drops it (keeping 20 MB of results would time the memory's first
    touch more than the converter)."""
    def run(part):
        if keep:
            return [lib.convert(page, b"cell") for page in part]
        return sum(len(lib.convert(page, b"cell")) for _ in range(passes) for page in part)

    if threads == 1:
        return run(pages)
    parts = list(pool.map(run, [pages[i::threads] for i in range(threads)]))
    if not keep:
        return sum(parts)
    out = [b""] * len(pages)
    for i, part in enumerate(parts):
        out[i::threads] = part
    return out


def best_time(lib, pages, threads, pool, repetitions, passes):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        convert_all(lib, pages, threads, pool, keep=False, passes=passes)
        best = min(best, time.perf_counter() - start)
    return best / passes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pages", type=int, default=400)
    parser.add_argument("--size", type=int, default=20000)
    parser.add_argument("--threads", type=int, default=min(8, cores()))
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--passes", type=int, default=10,
                        help="conversions of every page in one timed run")
    args = parser.parse_args()

    lib = pellora.Library(config=pellora.make_config(server_name="wiki.example.org",
                                                     emoticons=True, session_id="S1",
                                                     attachment_icons=pellora.ICONS_AFTER))
    pages = make_pages(args.pages, args.size)
    megabytes = sum(len(p) for p in pages) / 1e6
    with ThreadPoolExecutor(max_workers=args.threads) as pool:
        expected = convert_all(lib, pages, 1, pool, keep=True)
        if convert_all(lib, pages, args.threads, pool, keep=True) != expected:
            print("FAIL: the threads' HTML differs from the serial HTML")
            return 1
        del expected
        # Each timed run converts every page `passes` times, long enough for
        # the steady state of a host converting all the time (a run of a few
        # milliseconds mostly times how fast the other cores wake up); blocks
        # of runs of each kind turn about, so that a change in the machine's
        # load hits both.
        serial_best = parallel_best = float("inf")
        for _ in range(3):
            serial_best = min(serial_best,
                              best_time(lib, pages, 1, pool, args.repetitions, args.passes))
            parallel_best = min(parallel_best, best_time(lib, pages, args.threads, pool,
                                                         args.repetitions, args.passes))
    print("%d pages of %d bytes (%.1f MB), %d cores, best of %d runs of %d passes each" %
          (len(pages), args.size, megabytes, cores(), 3 * args.repetitions, args.passes))
    print("1 thread:   %.4f s a pass  %.0f MB/s" % (serial_best, megabytes / serial_best))
    print("%d threads: %.4f s a pass  %.0f MB/s" %
          (args.threads, parallel_best, megabytes / parallel_best))
    print("speed-up at %d threads: %.2f" % (args.threads, serial_best / parallel_best))
    return 0


if __name__ == "__main__":
    sys.exit(main())
