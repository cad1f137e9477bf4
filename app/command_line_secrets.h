// SPDX-License-Identifier: GPL-3.0-or-later
// The process's argument area is readable by every local user
// (/proc/PID/cmdline). Once the command line has been read, the passwords of
// its log-in pieces (/L<database>/<user>/<password>) are overwritten there,
// so that ps shows each switch without its password; the frame and the Log
// In dialog work on their own copies.
#pragma once

// Overwrites, in argv[1] to argv[argc - 1], the password part (everything
// from the third "/"-separated part on) of each blank-separated piece whose
// second character is "L" or "l", other than "/Login".
void HideLoginPasswords(int argc, char** argv);

// Starts the check of the log-in argv[1] to argv[argc - 1] ask for at start,
// read as the frame reads the command line; does nothing without "/Login"
// and a /L piece. argv must still hold the passwords: the application's own
// copy of the arguments, not the area HideLoginPasswords overwrote.
void VerifyStartLoginAhead(int argc, char** argv);
