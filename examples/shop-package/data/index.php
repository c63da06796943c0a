<?php
// The example application: shows which version the web server serves, with the title
// that the stage script wrote from the deployment parameters, and its database.
$config = require __DIR__ . '/config.php';
$database = match (true) {
    file_exists(__DIR__ . '/var/shop.sqlite') => 'SQLite, var/shop.sqlite',
    file_exists(__DIR__ . '/var/schema.sql') => 'schema in var/schema.sql',
    default => 'none yet (the run-once script has not run)',
};
echo "<h1>{$config['title']}</h1>\n<p>Version {$config['version']}</p>\n<p>Database: $database</p>\n";
