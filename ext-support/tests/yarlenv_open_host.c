/* Stands in for a host program that offers the "yarl_open" hook: a function-pointer variable
   that a module may point at its own handler. */

typedef int (*yarl_open_handler)(void);

static int original_open(void)
{
    return 1;
}

__attribute__((visibility("default"))) yarl_open_handler yarl_open = original_open;

/* What the host does when it opens something: call through the hook. */
__attribute__((visibility("default"))) int yarlenv_host_call_open(void)
{
    return yarl_open();
}
