/*
 * ostrelsvc.h: the interface of the customer-service plug-in, Ostrelsvc.so.
 *
 * The Zelvane client loads Ostrelsvc.so from its own folder (the folder of the
 * zelvane executable, never the library search path) with
 * dlopen(RTLD_NOW | RTLD_LOCAL), once per process, and never unloads it. It
 * looks up the four functions below by these exact names; each may be missing,
 * and the client copes. Build the plug-in as a C-linkage shared object, for
 * instance with `cc -shared -fPIC`, and export these names with default
 * visibility.
 *
 * Every string in both directions is NUL-terminated UTF-8, the client's
 * character set on every platform it runs on. The fixed values the client
 * passes:
 *   account  "02170330"
 *   group    "AAClzik"
 *   label    "咨询-" (in UTF-8: E5 92 A8 E8 AF A2 2D)
 *   tag      "cs"
 *   host     the client's customer-service host setting: "host" or
 *            "host:port" for a service spoken to over http, "https://host" or
 *            "https://host:port" for one over https. Build the addresses of
 *            the service (those the plug-in asks and the chat link it hands
 *            back) with that scheme.
 * and dN stands for field N (0 to 6) of the player's customer-service data,
 * which the portal page hands to the client. Fields are never NULL; missing
 * ones are "".
 *
 * Threading rules:
 *   - init and ongetlok are called on the client's user-interface thread.
 *     Each game window calls init and then ongetlok with its callback when
 *     the portal starts the service, perhaps several times, and
 *     ongetlok(NULL) when it closes.
 *   - setacc and setlnk may be called from any of the client's threads, and
 *     more than once; they must be safe to call from several threads and must
 *     return promptly (do network work on a thread of your own).
 *   - The notify callback handed to ongetlok may be called from any thread, at
 *     any time, as often as needed, also after the game window has closed or
 *     before it opens: the client copies the text at once and drops it when no
 *     game window is there. Its result is non-zero when the notification was
 *     taken. Do not call it while holding a lock that your setacc or setlnk
 *     also takes.
 *   - The text setlnk returns belongs to the plug-in. The client copies it
 *     before it calls the plug-in again; it must stay valid until the next call
 *     of setlnk from the same thread, and may be NULL (no link).
 *   - The plug-in stays loaded until the process ends. Any thread it starts
 *     must end in a destructor function or at exit, without calling back into
 *     the client.
 */
#ifndef OSTRELSVC_H
#define OSTRELSVC_H

#ifdef __cplusplus
extern "C" {
#endif

/* Called by the plug-in when a message for the player came in. `utf8_text` is
 * what the plug-in wants to say about it, for instance the chat page link. */
typedef int (*ostrelsvc_notify_fn)(const char* utf8_text);

/* Starts the service for one player: non-zero when the service is ready. */
unsigned char init(const char* host, const char* account, const char* group, const char* d1,
                   const char* d4, const char* d2, const char* d5, const char* d3, const char* d6,
                   const char* tag);

/* Registers the callback for incoming messages; a later call replaces it.
 * NULL means the client no longer listens: its game window has closed. The
 * plug-in should then stop its network work (polling, open connections) until
 * the next init, and must not call the old callback once ongetlok(NULL) has
 * returned. It is called on the user-interface thread: tell the work to stop
 * rather than wait long for it. */
void ongetlok(ostrelsvc_notify_fn notify);

/* Selects the account before a link is asked for: non-zero when a link may be
 * requested. */
unsigned char setacc(const char* account, const char* group, const char* label, const char* d1);

/* The address of the chat page for this player (http or https). */
const char* setlnk(const char* account, const char* group, const char* d0, const char* label,
                   const char* d1);

typedef unsigned char (*ostrelsvc_init_fn)(const char*, const char*, const char*, const char*,
                                           const char*, const char*, const char*, const char*,
                                           const char*, const char*);
typedef void (*ostrelsvc_ongetlok_fn)(ostrelsvc_notify_fn);
typedef unsigned char (*ostrelsvc_setacc_fn)(const char*, const char*, const char*, const char*);
typedef const char* (*ostrelsvc_setlnk_fn)(const char*, const char*, const char*, const char*,
                                           const char*);

#ifdef __cplusplus
}
#endif

#endif /* OSTRELSVC_H */
