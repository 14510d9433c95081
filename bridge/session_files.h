// The files of a mail session, each named once: what the two batches hand on
// to each other, what HydraCom and the mailer read and write, and the
// directory HydraCom receives into. Literals, so that texts that name them
// ("res " RESULT_LOG_NAME " han hard") are built at compile time.
#pragma once

// HydraCom's result log, "res" in its command tail; read and deleted by each run.
#define RESULT_LOG_NAME "qvx~temp.log"
// The Zmodem driver's log that the mailer reads after every run.
#define ZMODEM_LOG_NAME "zmtemp.log"
// Batch #1's received files, waiting for batch #2 to know the inbound directories.
#define DEFERRED_LOG_NAME "xptemp.log"
// An earlier batch #1's xptemp.log while a redialled batch #1 writes its own.
#define EARLIER_DEFERRED_LOG_NAME "xptemp.old"
// Batch #1's send list for HydraCom, sent and deleted by batch #2.
#define SEND_LIST_NAME "quorvix.par"
// Batch #1's file requests when they do not fit HydraCom's command tail: one
// a line, sent by "sen @" and deleted by the next run.
#define REQUEST_LIST_NAME "qvx~req.lst"
// Our activity log, in LOGDIR of xpoint.cfg.
#define ACTIVITY_LOG_NAME "quorvix.log"
// CrossPoint's configuration, in the current directory.
#define CROSSPOINT_CONFIG_NAME "xpoint.cfg"
// HydraCom receives into this subdirectory of CrossPoint's from batch #1 until
// batch #2 has placed what arrived; its command tail spells it in lower case.
#define RECEIVE_DIR "HYDTEMP"
#define RECEIVE_DIR_ARGUMENT "hydtemp\\"
// Outgoing files that HydraCom did not confirm in batch #2 wait in this
// subdirectory of CrossPoint's to be offered again, each under its own name
// in a numbered subdirectory (QVX~HOLD\1\, QVX~HOLD\2\ ...); those given up
// on after HoldOffers sessions lie in its subdirectory ASIDE. The index
// records how often each has been offered; the temporary file is a copy or an
// index being written.
#define HOLD_DIR "QVX~HOLD"
#define HOLD_ASIDE_DIR HOLD_DIR "\\ASIDE"
#define HOLD_INDEX_NAME "QVX~HOLD.LST"
#define HOLD_TEMP_NAME "QVX~HOLD.$$$"
// Batch #2's copies of the mailer's files, made before HydraCom starts: one
// line a file of quorvix.par's, in its order: the copy, or the DOS error that
// kept it from being made. Left by a run that never came back, it is settled
// at the next run's start.
#define HOLD_COPIES_NAME "QVX~HOLD.CPY"
// The index with this session's offers counted, kept only when HydraCom
// ended as a session that could reach every file does.
#define HOLD_COUNT_NAME "QVX~HOLD.CNT"
// The parts of HydraCom's unfinished receptions in HYDTEMP that batch #2 has
// reported stale (their real file arrived whole since), each with its time,
// date and size, so that no later session reports them again.
#define STALE_PARTS_NAME "QVX~PART.LST"
