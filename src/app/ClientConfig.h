#pragma once

#include <string>
#include <string_view>

#include "base/ProfileFile.h"
#include "net/PortalEndpoints.h"

namespace zelvane {

// The game's short code names the one section of static.ini.
inline constexpr std::string_view kConfigSection = "qzta";
inline constexpr std::string_view kConfigFileName = "static.ini";

struct InstallerName {
    std::string uid;
    std::string suid;
};

// The portal's installer is named "<uid>_<suid>.<ext>"; the identity travels in
// that name until the first start stores it.
InstallerName ParseInstallerName(std::string_view file_name);

// What the launcher holds after reading static.ini at start-up.
struct ClientConfig {
    std::string uid;
    std::string suid;
    int hotkey = -1;  // packed boss key; -1 = none
    std::string hotkey_name;
};

// Reads static.ini at `ini_path` and, on a first start (any "start" value but 1),
// splits the installer name and writes start, filename and uid back in one
// atomic replacement. A failed write is ignored: the values are still used for
// this run and the next start takes the first-start path again. A static.ini
// that is there but cannot be read gives the defaults and is never written,
// since it may hold the player's identity, boss key and hosts.
ClientConfig ReadClientConfig(const std::string& ini_path);
// The same on a static.ini that is already open; what it writes is in `file`
// afterwards too.
ClientConfig ReadClientConfig(ProfileFile& file);

// Where static.ini is read and written. An unpacked program keeps it beside
// the executable. An installed one cannot write there, and a program in a
// folder that other users can write must not: it reads the file there as the
// packaged one and keeps the player's own under the user's configuration
// folder. A static.ini there of a user other than the player or root is not
// read at all: the player's own file is used, with no packaged one.
struct ConfigFiles {
    std::string path;      // read first; every write goes here
    std::string packaged;  // read for keys `path` lacks; empty when none
};
// `module_writable`: whether the executable's folder takes new files.
// `config_home`: $XDG_CONFIG_HOME, or ~/.config when that is unset or not an
// absolute path. The player's folder is made when it is missing.
ConfigFiles LocateConfigFiles(const std::string& module_dir, bool module_writable,
                              const std::string& config_home);
// The same for this process: the executable's folder takes the writes when
// ModuleDirTakesWrites says so.
ConfigFiles LocateConfigFiles(const std::string& module_dir);

// All the launcher starts with, from one reading of static.ini in the
// program's folder (or the player's own, LocateConfigFiles).
struct LauncherConfig {
    std::string ini_path;
    ClientConfig client;
    PortalHosts hosts;
};
LauncherConfig ReadLauncherConfig(const std::string& module_dir);

// Whether static.ini may be written in the folder `dir`: this user may create
// files there, and no other user but root may replace them, so the folder is
// owned by this user or by root and is not writable by its group or by others
// unless it has the sticky bit (which keeps each user's files their own).
bool ModuleDirTakesWrites(const std::string& dir);

// The folder of the running executable, ending in '/'. Empty if it cannot be
// determined.
std::string ModuleDir();

}  // namespace zelvane
