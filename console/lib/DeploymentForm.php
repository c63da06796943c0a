<?php
declare(strict_types=1);

// The form a package asks the user to fill in, built from the lines of its form
// description (getRequiredParams()):
//   elements.ID.type="text"        text, password, select, checkbox or hidden
//   elements.ID.options.label="Label:"
//   elements.ID.options.required=true
//   elements.ID.options.description="Help text"
//   elements.ID.options.value="default"
//   elements.ID.options.multiOptions.KEY="choice"
// Fields are named by their position (p0, p1, ...), so any id survives the round trip.
final class DeploymentForm
{
    private const KNOWN_TYPES = ['text', 'password', 'select', 'checkbox', 'hidden'];

    // id => [type, label, required, description, default, options]
    private array $fields = [];

    public static function fromDescription(array $lines): self
    {
        $form = new self();
        foreach ($lines as $line) {
            $form->readLine((string)$line);
        }
        $form->fields = array_filter($form->fields, fn(array $field) => in_array($field['type'], self::KNOWN_TYPES, true));
        return $form;
    }

    private function readLine(string $line): void
    {
        if (preg_match('/^elements\.(.+?)\.options\.multiOptions\.(.*?)="(.*)"$/sD', $line, $m)) {
            $this->field($m[1])['options'][] = $m[3];
        } elseif (preg_match('/^elements\.(.+)\.(type|options\.label|options\.required|options\.description|options\.value)=(.*)$/sD', $line, $m)) {
            $value = self::unquote($m[3]);
            $field = &$this->field($m[1]);
            match ($m[2]) {
                'type' => $field['type'] = $value,
                'options.label' => $field['label'] = $value,
                'options.required' => $field['required'] = $value === 'true',
                'options.description' => $field['description'] = $value,
                'options.value' => $field['default'] = $value,
            };
        }
    }

    private function &field(string $id): array
    {
        $this->fields[$id] ??= ['type' => '', 'label' => $id, 'required' => false, 'description' => '', 'default' => null, 'options' => []];
        return $this->fields[$id];
    }

    private static function unquote(string $value): string
    {
        return strlen($value) >= 2 && $value[0] === '"' && $value[-1] === '"' ? substr($value, 1, -1) : $value;
    }

    // What the user asks for, field by field (id => text), from a posted form; the
    // package's defaults when nothing was posted. Hidden fields keep the package's value.
    public function values(?array $posted): array
    {
        $values = [];
        foreach (array_keys($this->fields) as $position => $id) {
            $field = $this->fields[$id];
            $sent = $posted["p$position"] ?? null;
            $values[$id] = match (true) {
                $field['type'] === 'hidden' => (string)$field['default'],
                $posted === null => $field['type'] === 'password' ? '' : (string)$field['default'],
                $field['type'] === 'checkbox' => $sent === null ? '0' : '1',
                default => is_string($sent) ? $sent : '',
            };
        }
        return $values;
    }

    // Messages for the fields that are not filled in as they must be (id => message).
    public function errors(array $values): array
    {
        $errors = [];
        foreach ($this->fields as $id => $field) {
            $value = $values[$id] ?? '';
            if ($field['type'] === 'select' && $value !== '' && $field['options'] && !in_array($value, $field['options'], true)) {
                $errors[$id] = 'Choose one of the listed values.';
            } elseif ($field['required'] && $field['type'] !== 'hidden' && self::isEmpty($field['type'], $value)) {
                $errors[$id] = $field['type'] === 'checkbox' ? 'This box must be ticked.' : 'This field is required.';
            }
        }
        return $errors;
    }

    private static function isEmpty(string $type, string $value): bool
    {
        return $type === 'checkbox' ? $value !== '1' : trim($value) === '';
    }

    public function isEmptyForm(): bool
    {
        return $this->fields === [];
    }

    public function html(array $values, array $errors): string
    {
        $html = '';
        foreach (array_keys($this->fields) as $position => $id) {
            $html .= $this->fieldHtml("p$position", $this->fields[$id], $values[$id] ?? '', $errors[$id] ?? null);
        }
        return $html;
    }

    private function fieldHtml(string $name, array $field, string $value, ?string $error): string
    {
        if ($field['type'] === 'hidden') {
            return '<input type="hidden" name="' . $name . '" value="' . h($value) . '">';
        }
        $required = $field['required'] ? ' required aria-required="true"' : '';
        $described = $error !== null ? " aria-invalid=\"true\" aria-describedby=\"$name-error\"" : '';
        $control = match ($field['type']) {
            'text' => "<input type=\"text\" id=\"$name\" name=\"$name\" value=\"" . h($value) . "\"$required$described>",
            'password' => "<input type=\"password\" id=\"$name\" name=\"$name\" value=\"\" autocomplete=\"new-password\"$required$described>",
            'checkbox' => "<input type=\"checkbox\" id=\"$name\" name=\"$name\" value=\"1\""
                . (self::isTicked($value) ? ' checked' : '') . "$required$described>",
            'select' => "<select id=\"$name\" name=\"$name\"$required$described>" . self::optionsHtml($field, $value) . '</select>',
        };
        $marker = $field['required'] ? ' <span class="required" title="required">*</span>' : '';
        $help = $field['description'] !== '' ? '<small class="help">' . h($field['description']) . '</small>' : '';
        $message = $error !== null ? "<span class=\"field-error\" id=\"$name-error\">" . h($error) . '</span>' : '';
        return "<div class=\"field field-{$field['type']}" . ($error !== null ? ' invalid' : '') . '">'
            . "<label for=\"$name\">" . h($field['label']) . "$marker</label>$control$help$message</div>";
    }

    private static function isTicked(string $value): bool
    {
        return in_array(strtolower($value), ['1', 'true', 'on', 'yes'], true);
    }

    private static function optionsHtml(array $field, string $value): string
    {
        $html = $field['required'] || $field['options'] === [] ? '<option value="">Choose…</option>' : '';
        foreach ($field['options'] as $option) {
            $html .= '<option value="' . h($option) . '"' . ($option === $value ? ' selected' : '') . '>' . h($option) . '</option>';
        }
        return $html;
    }
}
