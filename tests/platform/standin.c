/* A stand-in for a program that a watchdog keeps running. It records its start by appending
   its process id to "launches.log" beside its executable, then stays alive while a file
   "stay" exists beside it (a minute at most, so that a failed test leaves nothing behind),
   or ends at once when there is none. */
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(void)
{
    char executable[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return 1;
    executable[length] = '\0';
    const char* folder = dirname(executable);

    char logPath[PATH_MAX + 32];
    snprintf(logPath, sizeof logPath, "%s/launches.log", folder);
    int log = open(logPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
        char line[32];
        int lineLength = snprintf(line, sizeof line, "%d\n", (int)getpid());
        if (write(log, line, (size_t)lineLength) != lineLength) return 1;
        close(log);
    }

    char stayPath[PATH_MAX + 32];
    snprintf(stayPath, sizeof stayPath, "%s/stay", folder);
    const struct timespec pause = {0, 50 * 1000 * 1000};
    for (int i = 0; i < 60 * 20 && access(stayPath, F_OK) == 0; ++i) nanosleep(&pause, NULL);
    return 0;
}
