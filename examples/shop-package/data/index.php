<?php
// The example application: shows which version the web server serves.
$config = require __DIR__ . '/config.php';
echo "<h1>{$config['title']}</h1>\n<p>Version {$config['version']}</p>\n";
