// The program's temporary subfolder ($TMPDIR/Orvalis): imported images are
// staged there and undo spills image snapshots there. Start-up creates it and
// exit empties it (shell/startup.h).
#pragma once

inline constexpr char16_t TemporarySubfolder[] = u"Orvalis";
