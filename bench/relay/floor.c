/* Reads standard input to its end, connects to 127.0.0.1:PORT and sends one fixed line. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
    static char buffer[65536];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    if (argc < 2) return 0;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(argv[1]));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr*)&address, sizeof address) == 0) {
        static const char line[] = "{\"agent\":\"claude\",\"detail\":null,\"project\":\"p\",\"session\":\"s\","
                                   "\"signal\":\"done\",\"title\":null,\"token\":\"0123456789abcdef\"}\n";
        (void)!write(fd, line, sizeof line - 1);
    }
    close(fd);
    return 0;
}
