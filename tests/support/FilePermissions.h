#pragma once

// File modes that bind the test as they bind a user. Run as root, a test can
// write any file whatever its mode (the capability CAP_DAC_OVERRIDE): while an
// EnforcedFileModes lives, the calling thread has that capability and its
// read-and-search twin out of its effective set, so a read-only folder or file
// refuses it as it refuses a user. Without root nothing changes: the modes
// bind already. Capabilities belong to a thread: work done on another thread
// keeps them.
//
// forChildProcess() does the same for a process about to be started as root
// (QProcess::setChildProcessModifier): the two capabilities leave its
// bounding set, so the program it runs never gets them.

#include <QString>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::test {

class EnforcedFileModes {
public:
    EnforcedFileModes()
    {
        if (::geteuid() != 0 || !get(m_before))
            return;
        __user_cap_data_struct after[2] = {m_before[0], m_before[1]};
        after[0].effective &= ~(bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH));
        m_active = set(after);
    }
    ~EnforcedFileModes()
    {
        if (m_active)
            set(m_before);
    }
    EnforcedFileModes(const EnforcedFileModes &) = delete;
    EnforcedFileModes &operator=(const EnforcedFileModes &) = delete;

    // For QProcess::setChildProcessModifier, in the child before it runs the program.
    static void forChildProcess()
    {
        if (::geteuid() != 0)
            return;
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    }

private:
    static __u32 bit(int capability) { return __u32(1) << capability; }
    static bool get(__user_cap_data_struct (&data)[2])
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool set(__user_cap_data_struct (&data)[2])
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct m_before[2] = {};
    bool m_active = false;
};

// The permission bits of path (0 when it is missing).
inline unsigned fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace velmora::test
