/* Preloaded into the program to stand for a kernel without memory files
 * (before Linux 3.17, or a sandbox that forbids them): memfd_create fails
 * as the system call would there, so the program's other ways are taken. */
#include <errno.h>

int memfd_create(const char *name, unsigned int flags)
{
    (void)name;
    (void)flags;
    errno = ENOSYS;
    return -1;
}
