#include "app/ClientConfig.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "base/ProfileFile.h"

namespace zelvane {

InstallerName ParseInstallerName(std::string_view file_name) {
    size_t dot = file_name.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
    size_t underscore = stem.find('_');
    if (underscore == std::string_view::npos) return {std::string(stem), {}};
    return {std::string(stem.substr(0, underscore)), std::string(stem.substr(underscore + 1))};
}

ClientConfig ReadClientConfig(const std::string& ini_path) {
    ProfileFile file(ini_path);
    return ReadClientConfig(file);
}

ClientConfig ReadClientConfig(ProfileFile& file) {
    const std::string& ini_path = file.path();
    // Without a path every read gives an empty string, not its default.
    auto read = [&](std::string_view key, std::string_view def) {
        return ini_path.empty() ? std::string() : file.GetString(kConfigSection, key, def);
    };

    ClientConfig config;
    std::string hotkey = read("hotkey", "121");
    config.hotkey = hotkey.empty() ? -1 : ParseLeadingInt(hotkey);
    config.hotkey_name = read("hotName", "F10");

    if (!ini_path.empty() && file.GetInt(kConfigSection, "start", -1) == 1) {
        config.suid = read("filename", "");
        config.uid = read("uid", "");
        return config;
    }

    std::string file_name = read("filename", "");
    if (!file_name.empty()) {
        InstallerName parsed = ParseInstallerName(file_name);
        config.uid = std::move(parsed.uid);
        file_name = std::move(parsed.suid);
    }
    config.suid = file_name;
    if (!ini_path.empty()) {
        file.WriteAll(kConfigSection,
                      {{"start", "1"}, {"filename", config.suid}, {"uid", config.uid}});
    }
    return config;
}

ConfigFiles LocateConfigFiles(const std::string& module_dir, bool module_writable,
                              const std::string& config_home) {
    const std::string beside = module_dir + std::string(kConfigFileName);
    // In a folder with the sticky bit another user may have put static.ini
    // first. It must not name the portal's hosts, nor keep the player's
    // identity: the player's own copy takes its place, with nothing under it.
    // (ProfileFile reads such a file as empty anyway; this finds the player
    // a file that works.)
    const bool foreign = IsAnotherUsersFile(beside);
    if ((module_writable && !foreign) || config_home.empty()) return {beside, {}};
    const std::string folder = config_home + "/zelvane";
    // Private: the file holds the player's identity.
    g_mkdir_with_parents(folder.c_str(), 0700);
    return {folder + "/" + std::string(kConfigFileName), foreign ? std::string() : beside};
}

bool ModuleDirTakesWrites(const std::string& dir) {
    struct stat st {};
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) return false;
    return ::access(dir.c_str(), W_OK) == 0;
}

ConfigFiles LocateConfigFiles(const std::string& module_dir) {
    const bool writable = ModuleDirTakesWrites(module_dir);
    std::string home;
    if (const char* xdg = g_getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        home = xdg;
    } else if (const char* user_home = g_get_home_dir(); user_home && user_home[0] == '/') {
        home = std::string(user_home) + "/.config";
    }
    return LocateConfigFiles(module_dir, writable, home);
}

LauncherConfig ReadLauncherConfig(const std::string& module_dir) {
    const ConfigFiles files = LocateConfigFiles(module_dir);
    // Read once: the configuration and the hosts come from the same reading.
    ProfileFile ini(files.path, files.packaged);
    LauncherConfig config{files.path, ReadClientConfig(ini), {}};
    config.hosts = ReadPortalHosts(ini);
    return config;
}

std::string ModuleDir() {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) {
            std::string path(buf.data(), static_cast<size_t>(n));
            size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace zelvane
