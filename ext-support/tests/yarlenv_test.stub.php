<?php

/**
 * Test-only module: exposes the server-environment functions of yarl_deployment.so to
 * .phpt files. yarlenv_test_arginfo.h is generated from this file by
 * scripts/gen-arginfo.sh ext-support/tests/yarlenv_test.stub.php.
 *
 * @generate-function-entries
 */

function yarlenv_config_register_entries(): int {}

function yarlenv_config_hash_init(): int {}

function yarlenv_config_hash_init_scandir(string $scandir): int {}

function yarlenv_config_parse_ini_files(): int {}

function yarlenv_config_parse_any_ini_file(string $file): int {}

function yarlenv_config_reload(): int {}

function yarlenv_config_reload_directive(string $name): int {}

function yarlenv_config_hash_shutdown(): int {}

/** The shared table as name => value; null when it cannot be had. */
function yarlenv_config_table(): ?array {}

/** The value from the shared table or php.ini; null when neither has it. */
function yarlenv_config_get_entry(string $name): ?string {}

/** The value from the shared table alone; null when it lacks the name. */
function yarlenv_cfg_get_string(string $name): ?string {}

function yarlenv_get_ini_opened_path(): string {}

/** Every shared-directive getter, keyed by the getter's name without "yarl_get_". */
function yarlenv_directives(): array {}

/** [returned length, stored path or null when the pointer was left unchanged] */
function yarlenv_alloc_translate_path(?string $path, int $type): array {}

/** [returned value, buffer contents or null when the buffer was not written] */
function yarlenv_translate_path(?string $path, int $type, int $buffer_length): array {}

function yarlenv_static_translate_path(?string $path, int $type): ?string {}

function yarlenv_check_supported_sapi(): int {}

/** The check as it answers under another server interface name (null: no name). */
function yarlenv_check_supported_sapi_as(?string $sapi_name): int {}

function yarlenv_is_fcgi(): int {}

function yarlenv_check_api_no(string $facility, int $api_no, int $my_api_no): int {}

function yarlenv_symbol_exists(string $name): bool {}

/** The NUL-terminated text stored at a global symbol; null when there is no such symbol. */
function yarlenv_symbol_text(string $name): ?string {}

/** Loads a small library that defines the host's "yarl_open" hook; false on failure. */
function yarlenv_load_open_host(): bool {}

/** Calls through the host's hook: 1 from the original handler, 2 + the old result from the override; -1 without a host. */
function yarlenv_call_host_open(): int {}

/** Overrides the hook with a handler that chains to the old one; true when an old handler was handed back. */
function yarlenv_override_yarl_open(): bool {}

function yarlenv_install_segv_handler(): void {}

function yarlenv_print_backtrace(): void {}

function yarlenv_raise(int $signal): void {}

/** Path of this test module's file, for child processes. */
function yarlenv_module_path(): string {}
