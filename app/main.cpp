/*
 * Hands control to run_application(); the exit status is 0 if that returns.
 */
#include "app/startup.hpp"

int main() {
    qb::app::run_application();
}
