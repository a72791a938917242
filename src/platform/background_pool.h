// Where the client's own long work runs, apart from the pool Qt paints with.
#pragma once

class QThreadPool;

// The pool for the client's own work off the UI thread: reading mail, decoding pictures,
// preparing attachments, reading a bank statement. Qt's raster painting splits a large fill over
// the global pool and the UI thread waits for the parts, so a long task of ours queued there
// would hold up a paint; kept apart, neither waits for the other.
QThreadPool* plazaBackgroundPool();

// Keeps the global pool, which Qt's painting alone uses, to two threads. Left as it is, it grows
// to one thread per core at the first paint of the window (each with its stack and malloc
// arena, about 40 KB resident) to fill a few rounded boxes sooner.
void plazaLimitPaintingThreads();
