<?php
// Writes the shop's configuration from its deployment parameters. The daemon runs it when
// a version is staged, in the version's folder, as its script user; the parameters come
// from the private file that YARL_PARAMS_FILE names. Safe to run again.
$params = json_decode((string) file_get_contents(getenv('YARL_PARAMS_FILE')), true);
if (!is_array($params)) {
    fwrite(STDERR, "The deployment parameters cannot be read\n");
    exit(1);
}
$config = [
    'title' => $params['shop_title'] ?? 'Demo Shop',
    'version' => getenv('YARL_VERSION'),
    'base_url' => getenv('YARL_BASE_URL'),
    'currency' => $params['currency'] ?? 'EUR',
    'admin_email' => $params['admin_email'] ?? '',
    // The web server reads this file: it gets a hash of the password, never the password.
    'admin_password_hash' => password_hash((string) ($params['admin_password'] ?? ''), PASSWORD_DEFAULT),
    'newsletter' => ($params['newsletter'] ?? '0') === '1',
];
file_put_contents('config.php', "<?php\nreturn " . var_export($config, true) . ";\n");
echo "Wrote config.php for \"{$config['title']}\" {$config['version']} at {$config['base_url']}\n";
