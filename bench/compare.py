#!/usr/bin/env python3
# Runs the tools of two builds on the same inputs and reports every run whose exit status,
# standard output, standard error or output files differ: a check that a change keeps every
# output byte for byte.
#
#   bench/compare.py OLDBIN NEWBIN INPUT...
#
# Each INPUT is a file or a folder of files. A file beginning with MThd runs as it is and
# with each other format word; a .txt or .csv file goes to undumpseq instead. Each run gets
# a folder of its own under TMPDIR (or /tmp), removed after it. JOBS runs at once (4).
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
from multiprocessing import Pool

MIDICMDS = [
    ['splitseq', 'in.mid'],
    ['splitseq', '-q', '-tempomap', 'in.mid'],
    ['mergeseq', '-o', 'out.mid', 'in.mid'],
    ['chanseq', '-o', 'out.mid', 'in.mid'],
    ['dumpseq', '-q', '-o', 'out.txt', 'in.mid'],
    ['infoseq', '-q', '-json', 'in.mid'],
    ['editseq', '-q', '-from', '2:1', '-to', '5:1', '-transpose', '2', '-o', 'out.mid', 'in.mid'],
    ['editseq', '-q', '-channels', '1-9', '-speed', '1.5', '-o', 'out.mid', 'in.mid'],
]
TEXTCMDS = [
    ['undumpseq', '-q', '-o', 'out.mid', 'in.txt'],
    ['undumpseq', '-q', '-csv', '-o', 'out.mid', 'in.txt'],
]


def runone(bindir, data, name, cmd):
    folder = tempfile.mkdtemp(prefix='seqfile-compare-')
    try:
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
        try:
            p = subprocess.run([os.path.join(bindir, cmd[0])] + cmd[1:], cwd=folder,
                               capture_output=True, timeout=300)
            record = [b'status %d' % p.returncode, b'stdout', p.stdout, b'stderr', p.stderr]
        except subprocess.TimeoutExpired:
            record = [b'timeout']
        for fn in sorted(os.listdir(folder)):
            if fn != name:
                with open(os.path.join(folder, fn), 'rb') as f:
                    digest = hashlib.md5(f.read()).hexdigest().encode()
                record.append(b'file ' + fn.encode() + b' ' + digest)
        return b'\n'.join(record)
    finally:
        shutil.rmtree(folder)


def compare(args):
    old, new, path, variant, data, name, cmd = args
    a = runone(old, data, name, cmd)
    b = runone(new, data, name, cmd)
    if a == b:
        return None
    return '%s [%s] %s\n--- old\n%s\n--- new\n%s\n' % (
        path, variant, ' '.join(cmd), a.decode('latin1')[:3000], b.decode('latin1')[:3000])


def files(inputs):
    for i in inputs:
        if os.path.isdir(i):
            for fn in sorted(os.listdir(i)):
                if os.path.isfile(os.path.join(i, fn)):
                    yield os.path.join(i, fn)
        else:
            yield i


def runs(old, new, inputs):
    for path in files(inputs):
        with open(path, 'rb') as f:
            data = f.read()
        if path.endswith('.txt') or path.endswith('.csv'):
            for cmd in TEXTCMDS:
                yield (old, new, path, 'text', data, 'in.txt', cmd)
            continue
        variants = [('as is', data)]
        if data[:4] == b'MThd' and len(data) >= 14:
            for fmt in (0, 1, 2):
                if data[9] != fmt:
                    variants.append(('format %d' % fmt, data[:9] + bytes([fmt]) + data[10:]))
        for variant, d in variants:
            for cmd in MIDICMDS:
                yield (old, new, path, variant, d, 'in.mid', cmd)


def main():
    if len(sys.argv) < 4:
        sys.stderr.write('usage: bench/compare.py OLDBIN NEWBIN INPUT...\n')
        return 2
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    n = differ = 0
    with Pool(int(os.environ.get('JOBS', '4'))) as pool:
        for r in pool.imap_unordered(compare, runs(old, new, sys.argv[3:]), chunksize=8):
            n += 1
            if r:
                differ += 1
                sys.stdout.write(r)
    print('%d runs compared, %d differ' % (n, differ))
    return 1 if differ else 0


if __name__ == '__main__':
    sys.exit(main())
